# The test window TForm2 (sources added to tavelin_windows).
