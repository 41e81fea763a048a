#include "platform/alert.h"

namespace ALERT {

// SDL's boxes are windows of this process here: they end with it.
void CLOSEALL() {}

}  // namespace ALERT
