# The libFuzzer programs of the fuzz build (KX_FUZZ): one per fuzz entry point, named fuzz_<name>,
# its seed corpus in tests/data/fuzz/<name>. tools/fuzz/fuzz.sh builds and runs them.
#
# kx_fuzz_target(NAME SOURCES file... LIBRARY lib [ENTRY function] [EXCHANGE])
# SOURCES are relative to tests/: the entry point's file first, then the helpers it needs. An entry
# point with a name of its own (its test program holds another) is given as ENTRY and reached
# through support/fuzz/FuzzEntry.cpp.
#
# Two build trees: build/fuzz measures the coverage of all the code (KX_FUZZ_COVERAGE=all) and
# holds every program but those marked EXCHANGE; build/fuzz-exchange (KX_FUZZ_COVERAGE=exchange)
# holds those, with coverage only of the readers and writers of documents (kx_exchange_sources
# below). An EXCHANGE program runs the whole program's code around the pair it fuzzes (editing,
# layout, styles, the run-time): with all of it counted, an input reached about 100,000 features
# and libFuzzer's bookkeeping of them took more time than the input itself.
find_package(GTest REQUIRED)

add_custom_target(fuzz)
set(KX_FUZZ_TARGETS "" CACHE INTERNAL "")

function(kx_fuzz_target name)
  cmake_parse_arguments(F "EXCHANGE" "LIBRARY;ENTRY" "SOURCES" ${ARGN})
  if(F_EXCHANGE AND NOT KX_FUZZ_COVERAGE STREQUAL "exchange")
    return()
  endif()
  if(NOT F_EXCHANGE AND KX_FUZZ_COVERAGE STREQUAL "exchange")
    return()
  endif()
  set(sources)
  foreach(s IN LISTS F_SOURCES)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/${s})
  endforeach()
  add_executable(fuzz_${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/FuzzMutate.cpp)
  if(F_ENTRY)
    target_sources(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzz/FuzzEntry.cpp)
    target_compile_definitions(fuzz_${name} PRIVATE KX_FUZZ_ENTRY=${F_ENTRY})
  endif()
  # The entry points' files also hold their deterministic tests: gtest is linked, its main is not.
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBRARY} kx_qt kx_testsupport GTest::gtest)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  add_dependencies(fuzz fuzz_${name})
endfunction()

if(NOT TARGET kx_testsupport)  # as tests/CMakeLists.txt defines it
  add_library(kx_testsupport INTERFACE)
  target_include_directories(kx_testsupport INTERFACE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(kx_testsupport INTERFACE
    KX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KX_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()

kx_fuzz_target(ini_file SOURCES platform/rtl/IniFileFuzz.cpp LIBRARY kx_rtl)
kx_fuzz_target(component_stream SOURCES platform/classes/ComponentStreamFuzz.cpp
               platform/classes/FixtureClasses.cpp LIBRARY kx_classes)
kx_fuzz_target(pictures SOURCES platform/graphics/GraphicsFuzz.cpp LIBRARY kx_graphics)
kx_fuzz_target(native_stream SOURCES document/stream/NativeStreamFuzz.cpp LIBRARY kx_document)
kx_fuzz_target(table_stream SOURCES tables/TableFuzz.cpp LIBRARY kx_tables)
kx_fuzz_target(rtf SOURCES formats/rtf/RtfFuzz.cpp LIBRARY kx_formats ENTRY RtfFuzzOneInput)
kx_fuzz_target(rtf_native SOURCES formats/rtf/RtfFuzz.cpp LIBRARY kx_formats ENTRY RtfNativeFuzzOneInput)
kx_fuzz_target(doc_string SOURCES editor/exchange/DocStringFuzz.cpp LIBRARY kx_editor)
kx_fuzz_target(clipboard_block SOURCES editor/exchange/ClipboardFuzz.cpp LIBRARY kx_editor
               ENTRY ClipboardBlockFuzzOneInput)
kx_fuzz_target(clipboard_text SOURCES editor/exchange/ClipboardFuzz.cpp LIBRARY kx_editor
               ENTRY ClipboardTextFuzzOneInput)
kx_fuzz_target(clipboard_rtf SOURCES editor/exchange/ClipboardFuzz.cpp LIBRARY kx_editor
               ENTRY ClipboardRtfFuzzOneInput)
kx_fuzz_target(file_kind SOURCES editor/exchange/FileKindFuzz.cpp LIBRARY kx_editor
               ENTRY FileKindFuzzOneInput)
kx_fuzz_target(photo_placeholders SOURCES editor/exchange/PhotoPlaceholdersFuzz.cpp LIBRARY kx_editor
               ENTRY PhotoPlaceholdersFuzzOneInput)
kx_fuzz_target(template_library SOURCES app/TemplateLibraryFuzz.cpp LIBRARY kx_app)
kx_fuzz_target(xls_import SOURCES app/XlsImportFuzz.cpp LIBRARY kx_app ENTRY XlsImportFuzzOneInput)
kx_fuzz_target(compound_file SOURCES workbook/CompoundFileFuzz.cpp LIBRARY kx_workbook
               ENTRY CompoundFileFuzzOneInput)
kx_fuzz_target(xls SOURCES workbook/xls/XlsFuzz.cpp LIBRARY kx_workbook)
kx_fuzz_target(csv SOURCES workbook/xls/CsvFuzz.cpp LIBRARY kx_workbook ENTRY CsvFuzzOneInput)
kx_fuzz_target(format_code SOURCES workbook/FormatCodeFuzz.cpp LIBRARY kx_workbook
               ENTRY FormatCodeFuzzOneInput)
kx_fuzz_target(cell_block SOURCES workbook/view/CellBlockFuzz.cpp LIBRARY kx_workbook_view
               ENTRY CellBlockFuzzOneInput)
kx_fuzz_target(draw_stream SOURCES drawing/DrawStreamFuzz.cpp drawing/DrawTestClasses.cpp
               LIBRARY kx_drawing)
kx_fuzz_target(project_stream SOURCES drawing/ProjectStreamFuzz.cpp drawing/ToolTestFigures.cpp
               drawing/DrawTestClasses.cpp LIBRARY kx_drawing ENTRY ProjectStreamFuzzOneInput)
kx_fuzz_target(plain_text SOURCES formats/text/PlainTextFuzz.cpp LIBRARY kx_formats
               ENTRY PlainTextFuzzOneInput)
kx_fuzz_target(html_writers SOURCES formats/html/HtmlWritersFuzz.cpp LIBRARY kx_formats
               ENTRY HtmlWritersFuzzOneInput)
kx_fuzz_target(html_pages SOURCES formats/html/HtmlPageReadingFuzz.cpp LIBRARY kx_formats
               ENTRY HtmlPageReadingFuzzOneInput)
kx_fuzz_target(sample_deflate SOURCES platform/rtl/SampleDeflateFuzz.cpp LIBRARY kx_rtl
               ENTRY SampleDeflateFuzzOneInput)
kx_fuzz_target(zip_reader SOURCES platform/rtl/ZipReaderFuzz.cpp LIBRARY kx_rtl ENTRY ZipReaderFuzzOneInput)
kx_fuzz_target(settings_file SOURCES platform/rtl/SettingsFileFuzz.cpp LIBRARY kx_rtl
               ENTRY SettingsFileFuzzOneInput)
kx_fuzz_target(figure_stream SOURCES figures/FigureStreamFuzz.cpp LIBRARY kx_figures
               ENTRY FigureStreamFuzzOneInput)
kx_fuzz_target(fill_library SOURCES drawing/DrawingFilesFuzz.cpp drawing/ToolTestFigures.cpp
               drawing/DrawTestClasses.cpp LIBRARY kx_drawing ENTRY FillLibraryFuzzOneInput)
kx_fuzz_target(environment_file SOURCES drawing/DrawingFilesFuzz.cpp drawing/ToolTestFigures.cpp
               drawing/DrawTestClasses.cpp LIBRARY kx_drawing ENTRY EnvironmentFileFuzzOneInput)
kx_fuzz_target(layout_paint SOURCES formats/LayoutPaintFuzz.cpp LIBRARY kx_formats
               ENTRY LayoutPaintFuzzOneInput)
# The trips: the document generator, the check, the editor, the layout and painting run around the
# pair but are not the code under test (compiled without coverage); an input's features are those
# of the readers and writers it reaches.
kx_fuzz_target(trips SOURCES app/TripFuzz.cpp LIBRARY kx_app ENTRY TripFuzzOneInput EXCHANGE)
kx_fuzz_target(editing SOURCES tableedit/EditingPropertyFuzz.cpp LIBRARY kx_tableedit
               ENTRY EditingPropertyFuzzOneInput)

# The exchange tree's covered sources: the RTF, text and HTML readers and writers, the tables' RTF
# export and stream, the native stream and the document's RTF and HTML output, the sheet exchange
# with its XLS reader and writer and their compound file. A source with options of its own is
# compiled outside its library's batches.
if(KX_FUZZ_COVERAGE STREQUAL "exchange")
  file(GLOB_RECURSE kx_exchange_sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/formats/*.cpp
       ${PROJECT_SOURCE_DIR}/src/document/stream/*.cpp
       ${PROJECT_SOURCE_DIR}/src/document/output/*.cpp)
  foreach(s tables/InFormExport.cpp tables/InFormStream.cpp app/XlsExchange.cpp
            workbook/XlsReader.cpp workbook/XlsWriter.cpp workbook/XlsFile.cpp workbook/ExcelRW.cpp
            platform/rtl/CompoundFile.cpp)
    list(APPEND kx_exchange_sources ${PROJECT_SOURCE_DIR}/src/${s})
  endforeach()
  foreach(s IN LISTS kx_exchange_sources)
    if(NOT EXISTS ${s})
      message(FATAL_ERROR "tests/Fuzz.cmake: no covered source ${s}")
    endif()
  endforeach()
  set_source_files_properties(${kx_exchange_sources} DIRECTORY ${PROJECT_SOURCE_DIR}/src
                              PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
