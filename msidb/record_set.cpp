#include "msidb/record_set.h"

#include "msidb/msi_exception.h"

#include <exception>

namespace msidb {

RecordSet::RecordSet(Database& database, const std::string& query)
    : database_(database),
      view_(std::make_unique<View>(database, query)),
      exceptionsAtCreation_(std::uncaught_exceptions()) {}

RecordSet::~RecordSet() noexcept(false) {
    current_ = Record();
    // The view's own destructor may not raise through unique_ptr; close it here,
    // where a failure is reported unless another exception is propagating.
    auto view = std::move(view_);
    if (std::uncaught_exceptions() <= exceptionsAtCreation_) {
        view->close();
    } else {
        try {
            view->close();
        } catch (const MsiException&) {
            // dropped on purpose: another exception is already propagating
        }
    }
}

bool RecordSet::next() {
    if (view_->fetch(current_)) return true;
    current_ = Record();
    return false;
}

void RecordSet::requireRow() const {
    if (current_.handle() == 0) throw MsiException("RecordSet is empty or not initialzed", 0);
}

std::string RecordSet::getString(unsigned field) const {
    requireRow();
    return current_.getString(field);
}

int RecordSet::getInteger(unsigned field) const {
    requireRow();
    return current_.getInteger(field);
}

}  // namespace msidb
