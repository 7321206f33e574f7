#include "Form2.h"

namespace bramblecast {

void Form2::PushButton1_Click() {}

void Form2::PushButton5_Click() {}

}  // namespace bramblecast
