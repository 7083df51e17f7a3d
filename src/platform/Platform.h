// Everything the app may use of the platform, handed to it at start. The app includes this
// header and the interfaces it names, never a backend.
#pragma once

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Runtime.h"
#include "platform/Services.h"
#include "platform/System.h"
#include "platform/Video.h"

namespace platform {

struct Platform {
    Runtime& runtime;
    Display& display;
    Dialogs& dialogs;
    Audio& audio;
    Video& video;
    Http& http;
    Files& files;
    System& system;
    Facebook& facebook;
    Ads& ads;
    Push& push;
    RatePopup& ratePopup;
    Mail& mail;
    Console& console;
};

} // namespace platform
