# Packages made by cpack from a build: a Debian package (cpack -G DEB) and,
# for the Windows build, a ZIP of the programs (cpack -G ZIP).
