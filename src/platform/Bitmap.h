// A decoded picture held by the backend. The app never looks inside; images keep one alive.
#pragma once

#include <memory>

namespace platform {

class Bitmap {
public:
    virtual ~Bitmap() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

} // namespace platform
