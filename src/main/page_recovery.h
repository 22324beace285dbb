// What the shell does when a window's page process ends: it says so, and gives the window its
// page again, at most three times a minute for each window; after that the window shows a
// notice whose button loads the page again.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "shell/handlers.h"
#include "shell/rate_budget.h"

namespace ordovan::main {

class PageRecovery {
public:
    // `language` of the notice, `notice_page` the edition's notice page.
    PageRecovery(std::string language, std::string notice_page);

    void page_process_ended(shell::Shell& shell, const shell::PageProcessEnd& end);

private:
    std::string language_;
    std::string notice_page_;
    std::mutex lock_;
    std::map<std::string, shell::RateBudget, std::less<>> budgets_;
};

}  // namespace ordovan::main
