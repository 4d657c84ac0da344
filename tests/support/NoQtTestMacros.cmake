# Fails when a test source uses Qt Test's checking macros. Inside a GoogleTest
# body they return from the test on failure without failing it, so the test
# passes whatever happened. Wait with ASSERT_TRUE(QTest::qWaitFor(...)) instead.
#   cmake -DDIR=<tests folder> -P NoQtTestMacros.cmake
file(GLOB_RECURSE sources "${DIR}/*.cpp" "${DIR}/*.h")
set(pattern "(QTRY_[A-Z_]+|QCOMPARE[A-Z_]*|QVERIFY[A-Z0-9_]*|QFAIL|QSKIP|QEXPECT_FAIL|QFETCH)[ \t]*\\(")
set(found "")
foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "${pattern}")
    foreach(line ${lines})
        string(STRIP "${line}" line)
        string(APPEND found "\n  ${source}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Qt Test macros in GoogleTest sources:${found}")
endif()
