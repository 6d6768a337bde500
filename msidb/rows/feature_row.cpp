/*
 * Builds Feature rows either as an empty record of kColumns fields or by adopting a fetched record
 * and copying its eight fields into members; each setter then updates one member and writes the
 * same value into its record field.
 */
#include "msidb/rows/feature_row.h"

namespace msidb {

FeatureRow::FeatureRow() { create(kColumns); }

// Fields are numbered from 1 in column order; integer columns are read with getInteger and text
// columns with getString.
FeatureRow::FeatureRow(MSIHANDLE fetched) : Record(fetched) {
    m_feature = getString(1);
    m_featureParent = getString(2);
    m_title = getString(3);
    m_description = getString(4);
    m_display = getInteger(5);
    m_level = getInteger(6);
    m_directory = getString(7);
    m_attributes = getInteger(8);
}

void FeatureRow::setFeature(const std::string& value) {
    m_feature = value;
    setString(1, value);
}

void FeatureRow::setFeatureParent(const std::string& value) {
    m_featureParent = value;
    setString(2, value);
}

void FeatureRow::setTitle(const std::string& value) {
    m_title = value;
    setString(3, value);
}

void FeatureRow::setDescription(const std::string& value) {
    m_description = value;
    setString(4, value);
}

void FeatureRow::setDisplay(int value) {
    m_display = value;
    setInteger(5, value);
}

void FeatureRow::setLevel(int value) {
    m_level = value;
    setInteger(6, value);
}

void FeatureRow::setDirectory(const std::string& value) {
    m_directory = value;
    setString(7, value);
}

void FeatureRow::setAttributes(int value) {
    m_attributes = value;
    setInteger(8, value);
}

}  // namespace msidb
