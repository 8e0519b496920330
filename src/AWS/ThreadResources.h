#pragma once

namespace AWS {

// Frees what the calls made on this thread keep for it (OpenSSL's per-thread state). A worker
// of a thread pool calls it when its work is done: a pooled thread can still be alive when the
// process exits, and what it holds would then never be freed. Calls made on the thread later
// set it up again.
void releaseThreadResources();

} // namespace AWS
