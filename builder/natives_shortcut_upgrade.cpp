// The natives for shortcuts and for the related products an installation
// looks for.
#include "builder/builder_state.h"
#include "builder/jni_boundary.h"
#include "builder/trace.h"
#include "com_norvo_builder_controller_Quenlo.h"
#include "msidb/tables.h"

using namespace quenlo;

extern "C" {

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addShortcut(JNIEnv* env, jclass, jstring shortcut,
                                                                            jstring directory, jstring name,
                                                                            jstring component, jstring target,
                                                                            jstring arguments) {
    runNative(env, [&] {
        // gateConverts is checked before the six jstrings are converted and gateWorks after; a
        // false result from either ends the call with no row written and no error raised here.
        if (!gateConverts()) return;
        const JniString key(env, shortcut), folder(env, directory), title(env, name), componentKey(env, component),
            what(env, target), args(env, arguments);
        if (!gateWorks()) return;
        trace("addShortcut:%s,%s,%s,%s,%s,%s\n", traced(textOrNull(key)), traced(textOrNull(folder)),
              traced(textOrNull(title)), traced(textOrNull(componentKey)), traced(textOrNull(what)),
              traced(textOrNull(args)));
        constexpr const char* op = "addShortcut";
        // The package is looked up before any of the fields is checked.
        msidb::Database& package = openPackage(op);
        // The five columns the row constructor takes all go through required, each given the
        // operation and the name of its field, in the order of the constructor's parameters.
        const std::string shortcutKey = required(key, op, "shortcut");
        const std::string directoryKey = required(folder, op, "directory");
        const std::string shortcutName = required(title, op, "name");
        const std::string owner = required(componentKey, op, "component");
        const std::string targetText = required(what, op, "target");
        msidb::ShortcutRow row(shortcutKey, directoryKey, shortcutName, owner, targetText);
        // Arguments are the only optional column of the shortcut: they go through str() instead of
        // required and are set after the row is constructed.
        row.setArguments(args.str());
        msidb::ShortcutTable(package).save(row);
    });
}

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addUpgrade(JNIEnv* env, jclass, jstring upgradeCode,
                                                                           jstring versionMin, jstring versionMax,
                                                                           jstring language, jint attributes,
                                                                           jstring remove, jstring actionProperty) {
    runNative(env, [&] {
        const JniString code(env, upgradeCode), lowest(env, versionMin), highest(env, versionMax),
            languages(env, language), removal(env, remove), property(env, actionProperty);
        // There are no gates and no trace line here, and the package is looked up before the
        // absence check, so a call without code or property still needs an open package.
        msidb::Database& package = openPackage("addUpgrade");
        // Without a code there is nothing to look for, and without a property
        // nothing to report a find in: such a call describes no upgrade.
        if (code.absent() || property.absent()) return;
        // Apart from code and property, the minimum and maximum versions, the languages and the
        // removal text are passed through str() unchecked, and the attributes as the caller gave
        // them.
        msidb::UpgradeTable(package).save(msidb::UpgradeRow(code.str(), lowest.str(), highest.str(), languages.str(),
                                                            attributes, removal.str(), property.str()));
    });
}

}  // extern "C"
