#include "shell/preview.h"

int runPreview(long long, bool)
{
    return 1;
}
