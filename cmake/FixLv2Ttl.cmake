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
# ui:noUserResize is a feature, the options interface is extension data.
string(REPLACE "\t\tui:noUserResize ,\n" "" ui "${ui}")
string(REPLACE "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;"
               "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\tui:noUserResize ,\n\t\topts:options ;" ui "${ui}")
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
