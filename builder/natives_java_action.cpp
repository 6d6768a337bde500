// The native that puts a Java custom action into the package.
#include "builder/builder_state.h"
#include "builder/java_action_support.h"
#include "builder/jni_boundary.h"
#include "builder/trace.h"
#include "com_norvo_builder_controller_Quenlo.h"

using namespace quenlo;

extern "C" {

JNIEXPORT void JNICALL Java_com_norvo_builder_controller_Quenlo_addJavaAction(JNIEnv* env, jclass, jstring action,
                                                                              jint type, jstring jarPath,
                                                                              jstring className) {
    runNative(env, [&] {
        const JniString key(env, action), jar(env, jarPath), implementation(env, className);
        trace("addJavaAction:%s,%d,%s,%s\n", traced(key.get()), static_cast<int>(type), traced(jar.get()),
              traced(implementation.get()));
        constexpr const char* op = "addJavaAction";
        openPackage(op);  // raises when there is no package to write to
        addJavaAction(*currentContext(), required(key, op, "action"), type, required(jar, op, "jarPath"),
                      required(implementation, op, "className"));
    });
}

}  // extern "C"
