/*
 * Prints the address on its own line and flushes at once.
 */
#include "cli/HeadlessOutputs.h"

#include <iostream>

namespace vantor::cli {

void PrintingBrowser::open(const std::string& url)
{
    std::cout << url << std::endl;
}

}  // namespace vantor::cli
