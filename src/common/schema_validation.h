// cXML: checks an XML message against an XSD schema and reports the first fault in words a user
// can act on (the validator's reason, plus a Norwegian hint for an empty postal place, bank
// identifier code or payment text).
#pragma once

#include <string>

namespace sorvalen {

class cXML {
 public:
  std::string m_error;  // last failure; never cleared by Validate
  // Folder of the schema files; empty: the default search (SchemaFolder).
  std::string SchemaDir;

  // True when the message conforms. strXMLPath is used when not empty, else strXMLstring.
  // strXSDPath is a file name in the schema folder (an absolute path is used as it is).
  bool Validate(const std::string& strXMLPath, const std::string& strXMLstring,
                const std::string& strXSDPath) noexcept;
};

// The folder schema files are read from, in order: setting (when not empty), the environment
// variable SORVALEN_SCHEMA_DIR (when set and not empty), the folder of the loaded library when
// it holds xsd_name, the installed data folder (<prefix>/share/sorvalen) when it holds xsd_name,
// else the schemas shipped in the source tree the library was built from (data/schemas) when
// they hold it. Without any of them: the installed data folder. Ends in "/".
std::string SchemaFolder(const std::string& setting, const std::string& xsd_name);

}  // namespace sorvalen
