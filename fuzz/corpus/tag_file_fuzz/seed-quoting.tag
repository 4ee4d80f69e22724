A: "  two  words  "
B:
  "say ""hi"""
  ""
  x
/:
C : tail:with:colons
