#pragma once
// A failure of the merge engine: the HRESULT its operation returns and the words that
// name what is at fault.

#include "platform/merge/merge_module.h"

#include <stdexcept>
#include <string>

namespace mergemod {

class MergeFailure : public std::runtime_error {
public:
    MergeFailure(platform::merge::HRESULT hr, const std::string& description)
        : std::runtime_error(description), m_hr(hr) {}
    platform::merge::HRESULT hr() const { return m_hr; }

private:
    platform::merge::HRESULT m_hr;
};

[[noreturn]] inline void fail(const std::string& description) {
    throw MergeFailure(platform::merge::kEFail, description);
}

}  // namespace mergemod
