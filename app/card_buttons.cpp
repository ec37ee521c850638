/*
 * Copies a button's place into the kernel's one shared parameter block and then calls Button.
 * SetUp has to come first in both entry points; drawing adds its two flags afterwards, while
 * running adds none.
 */
#include "app/card_buttons.h"

#include "ui/kernel/buttons.h"
#include "ui/kernel/kernel_state.h"

namespace cardora::app {

namespace {

namespace kernel = ui::kernel;

void SetUp(const ButtonPlace& place) {
  kernel::ButtonParams& params = kernel::Kernel().button_params;
  params.X = static_cast<int16_t>(place.x);
  params.Y = static_cast<int16_t>(place.y);
  params.Width = static_cast<int16_t>(place.width);
  params.Height = static_cast<int16_t>(place.height);
  params.FontNo = kButtonFont;
  // A text button leaves the icon fields alone and so relies on the reset after the previous call.
  if (!place.icon.empty()) {
    params.Icon = kernel::kTrue;
    params.IconFile = std::string(place.icon);
    params.IconDX = kButtonIconMargin;
    params.IconDY = kButtonIconMargin;
  }
}

}  // namespace

void DrawAndRegisterButton(const ButtonPlace& place) {
  SetUp(place);
  kernel::ButtonParams& params = kernel::Kernel().button_params;
  params.DrawButton = kernel::kTrue;
  params.RegisterArea = kernel::kTrue;
  (void)kernel::Button(place.text);
}

int16_t RunButton(const ButtonPlace& place) {
  SetUp(place);
  return kernel::Button(place.text);
}

}  // namespace cardora::app
