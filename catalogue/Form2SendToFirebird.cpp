#include "Form2.h"

namespace bramblecast {

void Form2::PushButton3_Click() {}

}  // namespace bramblecast
