#include "Form2.h"

namespace bramblecast {

void Form2::PushButton4_Click() {}

}  // namespace bramblecast
