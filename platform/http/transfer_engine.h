// The process's one transfer thread: a curl multi loop that runs every HTTP transfer.
// Other threads hand it work as commands and wake it with curl_multi_wakeup.
#pragma once

#include <memory>

#include "platform/http/transfer.h"

namespace zentro::platform::http {

void StartTransfer(std::shared_ptr<Transfer> transfer);
void ResumeTransfer(std::shared_ptr<Transfer> transfer);  // after the reader drained it
void AbortTransfer(std::shared_ptr<Transfer> transfer);   // the consumer is gone

}  // namespace zentro::platform::http
