#pragma once
// Whether the GL stack draws on the CPU. WebKit composites a page's layers with GL; where GL is a
// software rasteriser (no GPU driver: a virtual machine, a remote desktop, a virtual display),
// compositing costs several cores for one animation, and painting without it is far cheaper.
#include <string_view>

namespace kestrova::shell {

// Whether LIBGL_ALWAYS_SOFTWARE, as given (null when unset), makes Mesa draw in software: "1",
// "y", "yes" or "true" in any case.
bool gl_forced_to_software(const char* always_software);

// Whether the renderer that GL names (GL_RENDERER) is a software rasteriser: llvmpipe, softpipe,
// swrast, Mesa's old "Software Rasterizer" or SwiftShader.
bool is_software_renderer(std::string_view renderer);

}  // namespace kestrova::shell
