// cardora-demo: the toolkit's controls, each in a window of its own.
#include "tools/demo/demo.h"

int main() {
  return cardora::tools::demo::RunDemo();
}
