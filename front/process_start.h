// What the process puts right before anything else runs, whichever command it goes on to.
#pragma once

namespace qql::front {

// Standard input, output and error that the caller left closed are opened on /dev/null, so that
// the next file or socket opened (libcurl's, a library's) never takes their number and gets what
// is meant for them. Each is opened the other way round from its use (input for writing, output
// and error for reading), so that using it still fails as on a closed descriptor.
void openClosedStandardDescriptors();

// The soft limit of open descriptors raised to the hard one, as long-running programs do: many
// lookups at once and the web engine need more than the common soft limit of 1024 leaves after a
// low `ulimit -n`. Whatever remains of a low hard limit is reported where it is met.
void raiseDescriptorLimit();

// Room in the descriptor table for `count` open descriptors (as far as the limit allows), made
// while the process has one thread. The kernel grows the table by doubling, and each growth in a
// process with threads (the output writer, libcurl's resolvers) waits for an RCU grace period,
// some 10 to 25 ms: three of them for the sockets of `-j 256`, longer than the lookups take.
void reserveDescriptors(int count);

}  // namespace qql::front
