// Telling a software GL rasteriser from a GPU driver by what GL and Mesa's switch say.
#include <gtest/gtest.h>

#include "shell/render_policy.hpp"

namespace kestrova::shell {
namespace {

// Each renderer string is paired with the expected verdict. "LLVMPIPE" shows that case is ignored,
// and the zink row shows a software name is found inside parentheses. The Radeon row shows that a
// bare "LLVM" does not mean software. An empty string counts as a GPU.
TEST(RenderPolicy, SoftwareRenderersAreToldFromGpuDrivers) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
      {"softpipe", true},
      {"Gallium 0.4 on softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 630)", false},
      {"", false},
  };
  // Streaming the renderer names the failing row in the test output.
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

// A null value stands for an unset switch. Only a whole-word yes ("1", "true", "yes", "Y", in any
// case) forces software GL. "10" does not, so the value is not read as a number or matched by
// prefix.
TEST(RenderPolicy, OnlyAYesForcesSoftwareGl) {
  const struct {
    const char* value;  // null: unset
    bool forced;
  } cases[] = {
      {nullptr, false}, {"", false},      {"0", false}, {"false", false},
      {"no", false},    {"maybe", false}, {"1", true},  {"true", true},
      {"TRUE", true},   {"yes", true},    {"Y", true},  {"10", false},
  };
  // The ternary keeps a null pointer out of the stream that labels the failure.
  for (const auto& c : cases)
    EXPECT_EQ(gl_forced_to_software(c.value), c.forced) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace kestrova::shell
