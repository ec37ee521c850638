/*
 * Copies the caller's rectangle, title and colour into the kernel's shared window parameters, then
 * calls WinOpen, which takes no arguments.
 */
#include "app/program_window.h"

#include <string>

#include "ui/kernel/kernel_state.h"
#include "ui/kernel/windows.h"

namespace cardora::app {

void OpenProgramWindow(const WindowRect& window, std::string_view title, int32_t back_colour,
                       int16_t title_style) {
  namespace kernel = ui::kernel;
  // The block outlives this call, so a field not set here could keep a value from an earlier
  // window.
  kernel::WinParams& params = kernel::Kernel().win_params;
  params.Left = window.Left;
  params.Top = window.Top;
  params.Right = window.Right;
  params.Bottom = window.Bottom;
  params.Title = std::string(title);
  params.TitleAlign = 0;
  params.TitleStyle = title_style;
  params.NoCloseBox = kernel::kTrue;
  params.NoTitleBar = 0;
  params.BorderStyle = 0;
  params.BackColour = back_colour;
  params.Kind = 0;
  params.Reserved = {0, 0, -1, 0, 0, 0};
  (void)kernel::WinOpen();
}

}  // namespace cardora::app
