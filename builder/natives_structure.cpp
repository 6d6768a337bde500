// The natives that describe the installation structure: directories,
// components, features, their assignment and the folders to create.
#include "builder/builder_state.h"
#include "builder/jni_boundary.h"
#include "builder/trace.h"
#include "com_norvo_builder_controller_Quenlo.h"
#include "msidb/tables.h"

using namespace quenlo;

extern "C" {

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addDirectory(JNIEnv* env, jclass, jstring directory,
                                                                             jstring directoryParent,
                                                                             jstring defaultDir) {
    runNative(env, [&] {
        // The two gates bracket the conversion: gateConverts before the jstrings are read,
        // gateWorks after; either one false ends the call without a row.
        if (!gateConverts()) return;
        const JniString key(env, directory), parent(env, directoryParent), name(env, defaultDir);
        if (!gateWorks()) return;
        trace("addDirectory:%s,%s,%s\n", traced(key.get()), traced(parent.get()), traced(name.get()));
        constexpr const char* op = "addDirectory";
        // The package is fetched before the columns are checked, and all three columns, the parent
        // and the default name included, go through requiredAsIs instead of required.
        msidb::Database& package = openPackage(op);
        msidb::DirectoryRow row;
        row.setDirectory(requiredAsIs(key, op, "directory"));
        row.setDirectoryParent(requiredAsIs(parent, op, "directoryParent"));
        row.setDefaultDir(requiredAsIs(name, op, "defaultDir"));
        msidb::DirectoryTable(package).save(row);
    });
}

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addComponent(JNIEnv* env, jclass, jstring component,
                                                                             jstring componentId, jstring directory,
                                                                             jint attributes, jstring keyPath) {
    runNative(env, [&] {
        // Same gate order as addDirectory, but no trace line is written for a component.
        if (!gateConverts()) return;
        const JniString key(env, component), id(env, componentId), folder(env, directory), keyFile(env, keyPath);
        if (!gateWorks()) return;
        // No column goes through required here: every text column is taken with str(), and the
        // attributes are stored as the caller gave them.
        msidb::Database& package = openPackage("addComponent");
        msidb::ComponentRow row;
        row.setComponent(key.str());
        row.setComponentId(id.str());
        row.setDirectory(folder.str());
        row.setAttributes(attributes);
        row.setKeyPath(keyFile.str());
        msidb::ComponentTable(package).save(row);
    });
}

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addFeature(JNIEnv* env, jclass, jstring feature,
                                                                           jstring featureParent, jstring title,
                                                                           jstring description, jint display,
                                                                           jint level, jstring directory,
                                                                           jint attributes) {
    runNative(env, [&] {
        if (!gateConverts()) return;
        const JniString key(env, feature), parent(env, featureParent), caption(env, title), text(env, description),
            folder(env, directory);
        if (!gateWorks()) return;
        // The trace shows all eight arguments before the package is fetched, with traced
        // substituting "(null)" for any null text.
        trace("addFeature:%s,%s,%s,%s,%d,%d,%s,%d\n", traced(textOrNull(key)), traced(textOrNull(parent)),
              traced(textOrNull(caption)), traced(textOrNull(text)), static_cast<int>(display), static_cast<int>(level),
              traced(textOrNull(folder)), static_cast<int>(attributes));
        msidb::Database& package = openPackage("addFeature");
        msidb::FeatureRow row;
        // As in addComponent, no column goes through required: feature, parent, title, description
        // and directory are taken with str(), and display, level and attributes pass unchanged.
        row.setFeature(key.str());
        row.setFeatureParent(parent.str());
        row.setTitle(caption.str());
        row.setDescription(text.str());
        row.setDisplay(display);
        row.setLevel(level);
        row.setDirectory(folder.str());
        row.setAttributes(attributes);
        msidb::FeatureTable(package).save(row);
    });
}

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addFeatureComponent(JNIEnv* env, jclass,
                                                                                    jstring feature,
                                                                                    jstring component) {
    // No gates and no trace line; the package is fetched first, then both keys go through
    // required, the feature before the component.
    runNative(env, [&] {
        const JniString featureKey(env, feature), componentKey(env, component);
        constexpr const char* op = "addFeatureComponent";
        msidb::Database& package = openPackage(op);
        msidb::FeatureComponentRow row;
        row.setFeature(required(featureKey, op, "feature"));
        row.setComponent(required(componentKey, op, "component"));
        // One row stands for one pairing of feature and component, so a component placed in
        // several features needs one call per feature.
        msidb::FeatureComponentsTable(package).save(row);
    });
}

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addCreateFolder(JNIEnv* env, jclass, jstring directory,
                                                                                jstring component) {
    runNative(env, [&] {
        // Same gate order as the other structure calls: gateConverts before the two texts are
        // converted, gateWorks after.
        if (!gateConverts()) return;
        const JniString folder(env, directory), componentKey(env, component);
        if (!gateWorks()) return;
        trace("addCreateFolder:%s,%s\n", traced(textOrNull(folder)), traced(textOrNull(componentKey)));
        constexpr const char* op = "addCreateFolder";
        msidb::Database& package = openPackage(op);
        msidb::CreateFolderRow row;
        // Only the component goes through required; the directory is taken with str() and is not
        // checked by this call.
        row.setDirectory(folder.str());
        row.setComponent(required(componentKey, op, "component"));
        msidb::CreateFolderTable(package).save(row);
    });
}

}  // extern "C"
