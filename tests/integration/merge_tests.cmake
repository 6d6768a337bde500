# Merge modules through the natives in a real VM (included by CMakeLists.txt here): packages
# read back with msiinfo, msiextract, cabextract and gcab; a merged package installed and
# removed by Wine's msiexec.
add_jar(quenlo_merge_tests_jar
  SOURCES
    shared_java/com/norvo/testing/Check.java
    shared_java/com/norvo/testing/Commands.java
    merge_java/com/norvo/builder/merge/it/MergeSuite.java
  INCLUDE_JARS quenlo_builder_jar
  OUTPUT_NAME quenlo-merge-tests)
get_target_property(_merge_tests_jar quenlo_merge_tests_jar JAR_FILE)
get_target_property(_merge_builder_jar quenlo_builder_jar JAR_FILE)
add_custom_target(quenlo_merge_tests_deps ALL
  DEPENDS quenlo quenlo_merge_tests_jar quenlo_template quenlo_module_fixtures)

add_test(NAME builder_merge
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/merge_check.sh
          ${Java_JAVA_EXECUTABLE} $<TARGET_FILE:quenlo> ${_merge_builder_jar}:${_merge_tests_jar}
          ${CMAKE_BINARY_DIR} ${QUENLO_MODULE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/work/merge)
set_tests_properties(builder_merge PROPERTIES LABELS integration TIMEOUT 300)

add_test(NAME builder_merge_wine_install
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_merge_check.sh
          ${Java_JAVA_EXECUTABLE} $<TARGET_FILE:quenlo> ${_merge_builder_jar}:${_merge_tests_jar}
          ${CMAKE_BINARY_DIR} ${QUENLO_MODULE_DIR} ${CMAKE_SOURCE_DIR}/scripts/wine.sh
          ${CMAKE_CURRENT_BINARY_DIR}/work/merge-wine)
set_tests_properties(builder_merge_wine_install PROPERTIES
  LABELS wine SKIP_RETURN_CODE 77 TIMEOUT 900 RESOURCE_LOCK wine)
