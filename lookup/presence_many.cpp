#include "lookup/presence_many.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "lookup/actions.h"
#include "lookup/transfer.h"
#include "lookup/url_split.h"

namespace qql::presence {

namespace {

using std::chrono::milliseconds;
using transfer::Clock;

struct EasyCleanup {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

struct Slot {
    Item item;
    std::optional<Answer> answer;
    // The request and what came of its answer, while it runs: an answer that waits for an
    // earlier one keeps no more than its item and its words.
    std::unique_ptr<transfer::Exchange> x;
    Clock::time_point deadline;
    int hop = 0;
    CURL* handle = nullptr;  // while a request of this slot runs
    std::size_t cost = 0;    // what it holds while it waits in the window
};

Answer notAsked(std::string reason) {
    return {Outcome::NotAsked, std::move(reason)};
}

}  // namespace

struct Asker::State {
    struct MultiCleanup {
        void operator()(CURLM* m) const { curl_multi_cleanup(m); }
    };

    std::size_t inFlight;
    transfer::Timeouts limits = transfer::timeouts();
    std::unique_ptr<CURLM, MultiCleanup> multi;
    std::vector<Easy> idle;   // handles ready for the next request
    std::vector<Easy> busy;   // handles in the multi handle now
    std::deque<Slot> window;  // front: the oldest number whose answer is not given yet
    std::size_t held = 0;     // bytes the window's numbers hold
    std::size_t running = 0;

    explicit State(std::size_t n) : inFlight(n) {}

    ~State() { abandon(); }

    // Takes every request out of the multi handle (before the handles or the multi go).
    void abandon() {
        for (Easy& h : busy) {
            curl_multi_remove_handle(multi.get(), h.get());
            idle.push_back(std::move(h));
        }
        busy.clear();
        running = 0;
        window.clear();
        held = 0;
    }

    // What a number held in the window costs: its slot and its texts.
    static std::size_t cost(const Item& item) {
        return sizeof(Slot) + item.label.capacity() + item.address.capacity() +
               item.refused.capacity();
    }

    void giveFront(const Sink& sink) {
        while (!window.empty() && window.front().answer) {
            sink(window.front().item, *window.front().answer);
            held -= window.front().cost;
            window.pop_front();
        }
    }

    // Waits up to `ms` for the network or, when fd >= 0, for fd to become readable.
    void wait(int fd, int ms) {
        curl_waitfd extra{};
        extra.fd = fd;
        extra.events = CURL_WAIT_POLLIN;
        const unsigned count = fd >= 0 ? 1 : 0;
        if (multi) {
            curl_multi_poll(multi.get(), &extra, count, ms, nullptr);
        } else {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, count, ms);
        }
    }

    CURL* takeHandle() {
        if (idle.empty()) {
            Easy h(transfer::newHandle());
            if (!h) return nullptr;
            idle.push_back(std::move(h));
        }
        busy.push_back(std::move(idle.back()));
        idle.pop_back();
        return busy.back().get();
    }

    void giveBack(CURL* h) {
        curl_multi_remove_handle(multi.get(), h);
        for (auto it = busy.begin(); it != busy.end(); ++it) {
            if (it->get() != h) continue;
            idle.push_back(std::move(*it));
            *it = std::move(busy.back());
            busy.pop_back();
            break;
        }
        --running;
    }

    // Starts (or, after a redirect, continues) the slot's request; gives the answer at once
    // where it cannot be made.
    void start(Slot& s) {
        const auto left = std::chrono::duration_cast<milliseconds>(s.deadline - Clock::now());
        if (left.count() <= 0) {
            s.answer = notAsked("no whole answer within " + transfer::seconds(limits.whole));
            return;
        }
        if (!multi) multi.reset(curl_multi_init());
        CURL* h = multi ? takeHandle() : nullptr;
        if (h == nullptr) {
            s.answer = notAsked("libcurl cannot be loaded");
            return;
        }
        transfer::prepare(h, *s.x, limits, left, transfer::Reuse::Yes);
        curl_easy_setopt(h, CURLOPT_PRIVATE, static_cast<void*>(&s));
        s.handle = h;
        curl_multi_add_handle(multi.get(), h);
        ++running;
    }

    void add(Item item) {
        Slot& s = window.emplace_back();
        s.item = std::move(item);
        s.cost = cost(s.item);
        held += s.cost;
        if (!s.item.refused.empty()) {
            s.answer = notAsked(s.item.refused);
            return;
        }
        std::optional<url::Parts> parts =
            url::split(std::string_view(s.item.address.data(), s.item.address.size()));
        if (!parts) {
            s.answer = notAsked("the number cannot be sent in an address");
            return;
        }
        s.x = std::make_unique<transfer::Exchange>();
        s.x->parts = std::move(*parts);
        s.x->needed = actions::kOnlineReplyNeeds;
        s.deadline = Clock::now() + limits.whole;
        start(s);
    }

    void finish(Slot& s, CURLcode code) {
        CURL* h = s.handle;  // what libcurl read of the answer stays there until its next request
        giveBack(h);
        s.handle = nullptr;
        if (s.x->failure) std::rethrow_exception(s.x->failure);
        transfer::finish(*s.x);
        if (!transfer::answered(code, *s.x)) {
            s.answer = notAsked(transfer::failureReason(code, *s.x, limits));
        } else if (auto next = transfer::redirectTarget(h, s.x->parts)) {
            if (++s.hop > transfer::kMaxRedirects) {
                s.answer =
                    notAsked("more than " + std::to_string(transfer::kMaxRedirects) + " redirects");
            } else {
                s.x->parts = std::move(*next);
                start(s);
            }
        } else {
            if (std::string why = transfer::statusFailure(h); !why.empty())
                s.answer = notAsked(std::move(why));
            else
                s.answer = Answer{
                    actions::isOnlineReply(s.x->bytes) ? Outcome::Online : Outcome::Offline, {}};
        }
        if (s.answer) s.x.reset();
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            void* slot = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &slot);
            finish(*static_cast<Slot*>(slot), m->data.result);
        }
    }
};

Asker::Asker(std::size_t inFlight)
    : state_(std::make_unique<State>(
          inFlight < 1 ? 1 : (inFlight > kMaxInFlight ? kMaxInFlight : inFlight))) {}

Asker::~Asker() = default;

bool Asker::ask(const Source& source, const Sink& sink, const std::atomic<bool>* stop,
                const std::function<bool()>& mayStart) {
    State& st = *state_;
    bool more = true;
    struct Abandon {  // whatever way ask() ends, nothing of this round stays in the multi handle
        State& st;
        ~Abandon() { st.abandon(); }
    } abandon{st};
    for (;;) {
        if (stop != nullptr && stop->load()) return false;
        int input = -1;  // watched for more numbers while the source has none for now
        const bool startable = !mayStart || mayStart();
        while (more && startable && st.running < st.inFlight && st.held < kMaxHeldBytes) {
            Next next = source();
            if (!next.item) {
                more = next.waitFd >= 0;
                input = next.waitFd;
                break;
            }
            st.add(std::move(*next.item));
        }
        st.giveFront(sink);
        if (st.window.empty() && !more) return true;
        if (st.running == 0) {
            // Every number so far is answered: wait for more of them, or for the reader.
            if (input >= 0 || !startable) st.wait(input, 100);
            continue;
        }
        const std::size_t before = st.running;
        int still = 0;
        curl_multi_perform(st.multi.get(), &still);
        st.collectFinished();
        // Nothing ended: wait for the network (libcurl's own timers cut the wait short).
        if (st.running == before) st.wait(input, 100);
    }
}

}  // namespace qql::presence
