# Precompiled headers where they pay on a cold build: targets whose sources spend most of their
# compile time parsing Qt Widgets and GoogleTest headers. Measured on a 2-core machine as CPU
# seconds of compiling every source of the target, without and with (the precompiling included):
# pelo_support 49 s and 25 s, pelo_support_tests 58 s and 39 s. With every target below, a cold
# build of the whole tree (ccache off) took 1,093 CPU seconds against 1,479 with those two alone,
# both measured while other builds shared the machine. Each list holds only headers that the
# target's sources include anyway (directly or through platform/). scripts/tidy checks the
# sources without the prefix, so a source that leans on it for an include it lacks is found there.
# PELO_PCH=OFF builds without them.
option(PELO_PCH "Compile the Qt-heavy and GoogleTest-heavy targets with precompiled headers" ON)

set(PELO_PCH_STD <algorithm> <cstdint> <functional> <memory> <string> <vector>)
set(PELO_PCH_QT_GUI ${PELO_PCH_STD} <QByteArray> <QImage> <QString> <QStringList>)
set(PELO_PCH_QT_WIDGETS ${PELO_PCH_QT_GUI} <QApplication> <QPainter> <QWidget>)

function(pelo_precompile_headers target)
    if(NOT PELO_PCH OR NOT TARGET ${target})
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    # ccache caches a source compiled against a precompiled header only when the preprocessor's
    # output names it (see CCACHE_SLOPPINESS where the launcher is set).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
endfunction()
