// The natives that merge merge modules into a package written by flush.
#include "builder/build_context.h"
#include "builder/builder_state.h"
#include "builder/jni_boundary.h"
#include "builder/merge_module_support.h"
#include "builder/trace.h"
#include "com_norvo_builder_controller_Quenlo.h"
#include "msidb/msi_exception.h"

#include "platform/files/file_system.h"
#include <string>

using namespace quenlo;

namespace {

// The comparison is left to platform::files::sameEntry instead of comparing the two strings as
// text.
bool samePath(const std::string& a, const std::string& b) { return platform::files::sameEntry(a, b); }

// The context's package is rewritten by flush; merging into it before that would be
// lost or would merge into a file that is still being built.
void refuseOpenPackage(const char* operation, const std::string& packagePath) {
    const BuildContext* context = currentContext();
    // All three conditions must hold to refuse: with no context, a context without a package, or a
    // different path, the merge goes ahead.
    if (context != nullptr && context->hasPackage() && samePath(context->outputPath(), packagePath)) {
        throw msidb::MsiException(std::string(operation) + ": the package " + packagePath +
                                  " is still being built; call flush before merging modules into it");
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addMergeModuleFull(JNIEnv* env, jclass,
                                                                                   jstring packagePath,
                                                                                   jstring modulePath, jstring feature,
                                                                                   jstring redirectDir) {
    runNative(env, [&] {
        const JniString package(env, packagePath), module(env, modulePath), into(env, feature),
            redirect(env, redirectDir);
        // An absent package path becomes the empty string: packagePath null gives path "", which
        // is both checked against the context's output path and handed to mergeModuleIntoPackage.
        const std::string path = textOrNull(package) != nullptr ? package.get() : "";
        refuseOpenPackage("addMergeModuleFull", path);
        mergeModuleIntoPackage(path, textOrNull(module), textOrNull(into), textOrNull(redirect));
    });
}

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addMergeModule(JNIEnv* env, jclass, jstring modulePath,
                                                                               jstring feature, jstring redirectDir) {
    runNative(env, [&] {
        BuildContext* context = currentContext();
        // Unlike addMergeModuleFull, this variant cannot work without a context, since the package
        // path it merges into is the context's output path.
        if (context == nullptr) throw msidb::MsiException("Maker not initialized");
        const JniString module(env, modulePath), into(env, feature), redirect(env, redirectDir);
        const std::string path = context->outputPath();
        // The trace line is written before the refusal check, so a refused call still leaves its
        // line in the output.
        trace("addMergeModule:%s,%s,%s,%s\n", path.c_str(), traced(textOrNull(module)), traced(textOrNull(into)),
              traced(textOrNull(redirect)));
        // Both sides of the comparison are the context's own output path, so the outcome rests on
        // hasPackage() and on sameEntry.
        refuseOpenPackage("addMergeModule", path);
        // Module, feature and redirect directory go in as null pointers when absent, which
        // mergeModuleIntoPackage takes as absent texts.
        mergeModuleIntoPackage(path, textOrNull(module), textOrNull(into), textOrNull(redirect));
    });
}

}  // extern "C"
