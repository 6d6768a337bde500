/*
 * Builds FeatureComponents rows either as a fresh two-field record or from a fetched record, and
 * keeps each member and its record field in step through the setters.
 */
#include "msidb/rows/feature_component_row.h"

namespace msidb {

FeatureComponentRow::FeatureComponentRow() { create(kColumns); }

FeatureComponentRow::FeatureComponentRow(MSIHANDLE fetched) : Record(fetched) {
    m_feature = getString(1);
    m_component = getString(2);
}

void FeatureComponentRow::setFeature(const std::string& value) {
    m_feature = value;
    setString(1, value);
}

void FeatureComponentRow::setComponent(const std::string& value) {
    m_component = value;
    setString(2, value);
}

}  // namespace msidb
