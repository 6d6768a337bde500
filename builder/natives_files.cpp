// The native that adds a payload file: its File row and its place in the cabinet.
#include "builder/build_context.h"
#include "builder/builder_state.h"
#include "builder/jni_boundary.h"
#include "builder/trace.h"
#include "com_norvo_builder_controller_Quenlo.h"

using namespace quenlo;

extern "C" {

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addFile(JNIEnv* env, jclass, jstring file,
                                                                        jstring component, jstring fileName, jint flags,
                                                                        jstring sourcePath) {
    runNative(env, [&] {
        if (!gateConverts()) return;
        const JniString key(env, file), owner(env, component), name(env, fileName), source(env, sourcePath);
        if (!gateWorks()) return;
        trace("addFile:%s,%s,%s,%d,%s\n", traced(textOrNull(key)), traced(textOrNull(owner)), traced(textOrNull(name)),
              static_cast<int>(flags), traced(textOrNull(source)));
        constexpr const char* op = "addFile";
        openPackage(op);  // raises when there is no package to add to
        currentContext()->addFile(required(key, op, "file"), required(owner, op, "component"),
                                  required(name, op, "fileName"), required(source, op, "sourcePath"));
    });
}

}  // extern "C"
