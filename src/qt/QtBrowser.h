#pragma once
// The system browser: the desktop's handler for web addresses.
#include "platform/Outputs.h"

namespace vantor::qt {

class QtBrowser final : public platform::Browser {
public:
    void open(const std::string& url) override;  // QDesktopServices::openUrl
};

}  // namespace vantor::qt
