// What the actions may do to the windows. The shell implements it over the real widgets; the
// actions know nothing of Qt Widgets.
#pragma once

#include <string_view>

#include "memory/heap.h"

namespace qql {

enum class WindowId { Main, Pet, Fortune };

class Port {
public:
    virtual ~Port() = default;

    // The whole current text of the main window's number box, as GBK.
    virtual Text numberText() = 0;
    // The texts shown (titles, the notice) are UTF-8: no GBK byte is needed to show them.
    virtual void setMainTitle(std::string_view title) = 0;
    // Sets the bytes as the picture of the main window's picture box (empty bytes included).
    virtual void setPicture(const Bytes& bytes) = 0;

    virtual void loadWindow(WindowId window) = 0;
    // Destroys the window once the current action has returned.
    virtual void destroyWindow(WindowId window) = 0;
    // Writes the url of the web view of a web page window; it starts loading at once.
    virtual void setWebUrl(WindowId window, const Text& url) = 0;

    // Hands the address to the desktop's default handler; returns at once, the result unknown.
    virtual void openAddress(const Text& address) = 0;
    // Switches the drawn XP look on for every button and edit box, now and later.
    virtual void enableXpLook() = 0;
    // A modal message box without icon and with one OK button; returns when it is dismissed.
    virtual void showNotice(std::string_view caption, std::string_view text) = 0;
};

}  // namespace qql
