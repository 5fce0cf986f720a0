#pragma once

#include <tavix/base/embedded.h>

namespace tavix::context {

// The built interface, each file compressed with brotli: what an AssetTable serves.
EmbeddedFiles interface_files();

}  // namespace tavix::context
