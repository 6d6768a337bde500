/* The machine-dependent JNI types for 32-bit Windows, which the Linux JDK does
 * not carry: the JDK's jni.h includes this file in the Windows tree. Sizes and
 * calling convention are those the Java Native Interface fixes for the
 * platform: 32-bit jint, 64-bit jlong, signed 8-bit jbyte; natives and the
 * invocation functions use the standard calling convention. */
#ifndef QUENLO_JNI_MD_WIN32_H
#define QUENLO_JNI_MD_WIN32_H

/* A library whose export table a .def file fixes defines JNIEXPORT empty, so that
 * the compiler does not export each native a second time under its own spelling. */
#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
