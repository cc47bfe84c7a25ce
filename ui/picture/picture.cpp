#include "ui/picture/picture.h"
