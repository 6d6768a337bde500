#pragma once
// Our merge engine behind the platform's merge interface, on the database layer.
// The package is opened for a transaction, so nothing reaches its file before
// closeDatabase(true).

#include "mergemod/module_identity.h"
#include "mergemod/table_schema.h"
#include "platform/merge/merge_module.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace msidb {
class Database;
}

namespace mergemod {

class MergeEngine final : public platform::merge::MergeEngine {
public:
    MergeEngine();
    ~MergeEngine() override;

    platform::merge::HRESULT openDatabase(const std::string& packagePath) override;
    platform::merge::HRESULT openModule(const std::string& modulePath, int language) override;
    platform::merge::HRESULT merge(const std::string& feature, const std::string& redirectDir) override;
    platform::merge::HRESULT moduleFiles(std::vector<std::string>& fileKeys) override;
    platform::merge::HRESULT extractCab(const std::string& cabinetPath) override;
    platform::merge::HRESULT closeModule() override;
    platform::merge::HRESULT closeDatabase(bool commit) override;
    std::string errorDescription() const override { return m_description; }

private:
    // Runs `work`, turning what it throws into an HRESULT and a description.
    platform::merge::HRESULT guarded(const std::function<void()>& work);

    std::unique_ptr<msidb::Database> m_package;
    std::unique_ptr<msidb::Database> m_module;
    std::string m_packagePath;
    std::string m_modulePath;
    ModuleIdentity m_identity;
    std::map<std::string, TableSchema> m_moduleSchemas;
    bool m_merged = false;
    std::string m_description;
};

}  // namespace mergemod
