// InitCommonControls (see CommonControls.h).
#include "platform/win/CommonControls.h"

void InitCommonControls() {}
