NAME: first value
CLASSPATH: "-classpath "
LIST:
  -verbose
  "  two words  "
  "say ""hi"""
/:
