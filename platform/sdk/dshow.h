// <dshow.h> of this platform: the media graph under the name the program's code includes.
#pragma once

#include "platform/media/media.h"
