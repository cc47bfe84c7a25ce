// The lookup addresses: fixed pieces joined with the number text, never encoded or checked.
#pragma once

#include <string_view>

#include "memory/heap.h"

namespace qql::address {

Text showImage(std::string_view number);  // http://<show host>/<number>/10/00
Text presence(std::string_view number);   // http://<presence host>/getonline?Type=1&<number>:
Text petPage(std::string_view
                 number);  // http://<portal host>/client/info/qq_pet_info.html?frienduin=<number>
Text space(std::string_view number);  // http://<number>.<space domain>/
Text chat(std::string_view number);   // http://<chat host>/msgrd?v=1&uin=<number>&site=...&menu=yes
Text makerSite();                     // http://<maker site>

}  // namespace qql::address
