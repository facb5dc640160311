/*
 * Writes the salted MD5 of "10000" to the log at start.
 */
#include "core/test.h"

#include "core/utilities.h"
#include "engine/core/log.h"

namespace kerb::diagnostics {

void test::OnStart() {
    Log::Info(Utilities::Md5Sum("10000"));
}

}  // namespace kerb::diagnostics
