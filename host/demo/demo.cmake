# demo material (below)
