# Brings the LV2 description that JUCE generates in line with the LV2 vocabulary, so validators
# accept it. Run after the bundle's .ttl files are written: cmake -DBUNDLE=<Vorel.lv2> -P FixLv2Ttl.cmake
if(NOT BUNDLE OR NOT EXISTS "${BUNDLE}/dsp.ttl")
    message(FATAL_ERROR "FixLv2Ttl: no dsp.ttl in '${BUNDLE}'")
endif()

file(READ "${BUNDLE}/dsp.ttl" dsp)
# The plug-in carries doap:name, doap:maintainer and doap:release, which belong to doap:Project.
string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin , doap:Project ;" dsp "${dsp}")
# Port properties describe ports; on patch parameters the range (and scale points) say it.
string(REGEX REPLACE "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "" dsp "${dsp}")
string(REGEX REPLACE "\tlv2:portProperty lv2:enumeration ;\n" "" dsp "${dsp}")
string(REGEX REPLACE "\tlv2:portProperty lv2:toggled ;\n" "" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/ui.ttl" ui)
# In a list of objects ("\t\tA ,\n\t\tB ;"), drop one entry wherever it stands.
function(vorel_drop_list_entry block entry out)
    set(text "${block}")
    string(REPLACE "\t\t${entry} ,\n" "" text "${text}")
    string(REPLACE " ,\n\t\t${entry} ;" " ;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
# Splits the text around the object list that follows `predicate` (up to its " ;").
function(vorel_edit_list text predicate entry mode out)
    string(FIND "${text}" "\t${predicate}\n" start)
    if(start EQUAL -1)
        set(${out} "${text}" PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${text}" ${start} -1 rest)
    string(FIND "${rest}" " ;\n" stop)
    math(EXPR stop "${stop} + 3")
    string(SUBSTRING "${rest}" 0 ${stop} block)
    string(SUBSTRING "${rest}" ${stop} -1 tail)
    string(SUBSTRING "${text}" 0 ${start} head)
    if(mode STREQUAL "drop")
        vorel_drop_list_entry("${block}" "${entry}" block)
    elseif(NOT block MATCHES "\t\t${entry} [,;]")
        string(REPLACE "\t${predicate}\n" "\t${predicate}\n\t\t${entry} ,\n" block "${block}")
    endif()
    set(${out} "${head}${block}${tail}" PARENT_SCOPE)
endfunction()
# ui:noUserResize is a feature, not extension data; the options interface is extension data,
# not a feature.
if(ui MATCHES "lv2:extensionData[^;]*ui:noUserResize")
    vorel_edit_list("${ui}" "lv2:extensionData" "ui:noUserResize" drop ui)
    vorel_edit_list("${ui}" "lv2:optionalFeature" "ui:noUserResize" add ui)
endif()
vorel_edit_list("${ui}" "lv2:optionalFeature" "opts:interface" drop ui)
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
# The default preset stores the program number under a property of ours: define it.
string(FIND "${manifest}" "rdf-schema#label> \"Program\"" defined)
if(defined EQUAL -1)
    string(REGEX MATCH "<([^>]*):Program>" programProperty "${manifest}")
    if(programProperty)
        string(APPEND manifest "\n${programProperty}\n"
            "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
            "\t<http://www.w3.org/2000/01/rdf-schema#label> \"Program\" ;\n"
            "\t<http://www.w3.org/2000/01/rdf-schema#range> <http://www.w3.org/2001/XMLSchema#int> .\n")
    endif()
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()
