/*
 * Releases the calling thread's OpenSSL state, leaving other threads' state alone.
 */
#include "AWS/ThreadResources.h"

#include <openssl/crypto.h>

namespace AWS {

void releaseThreadResources()
{
    OPENSSL_thread_stop();
}

} // namespace AWS
