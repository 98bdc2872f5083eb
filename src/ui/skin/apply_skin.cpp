#include "apply_skin.h"

void ApplySkin(QWidget* window) { (void)window; }
