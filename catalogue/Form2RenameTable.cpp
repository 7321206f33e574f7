#include "Form2.h"

namespace bramblecast {

void Form2::PushButton6_Click() {}

void Form2::PushButton7_Click() {}

}  // namespace bramblecast
