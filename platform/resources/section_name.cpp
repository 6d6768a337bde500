/*
 * Builds the name, so type "DATA" with id 5 gives ".rsrc.DATA.5".
 */
#include "platform/resources/resources.h"

namespace platform::resources {

std::string sectionName(const char* type, int id) { return std::string(".rsrc.") + type + "." + std::to_string(id); }

}  // namespace platform::resources
